// Threefish-1024 counter streams through Bouncy Castle, one answer line per input line:
//   tf E KEY_HEX TWEAK_HEX IVBLOCK_HEX N -> IV_HEX KEYSTREAM_HEX
//      the IV is the decryption of the IV block (E >= 1) or the block itself;
//      the keystream is the encryptions of IV + 1 ... IV + N
//   ff KEY_HEX TWEAK_HEX IV_HEX N        -> KEYSTREAM_HEX
//      the encryptions of IV + 1 ... IV + 4N (IV: 128 bytes)
// Counters are 128-byte little-endian numbers taken modulo 2^1024.
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.math.BigInteger;
import org.bouncycastle.crypto.engines.ThreefishEngine;
import org.bouncycastle.crypto.params.KeyParameter;
import org.bouncycastle.crypto.params.TweakableBlockCipherParameters;
import org.bouncycastle.util.encoders.Hex;

public class BcStreamCheck {
    static final BigInteger MOD = BigInteger.ONE.shiftLeft(1024);

    static BigInteger fromLe(byte[] b) {
        byte[] be = new byte[b.length];
        for (int i = 0; i < b.length; i++) be[i] = b[b.length - 1 - i];
        return new BigInteger(1, be);
    }

    static byte[] toLe(BigInteger v) {
        byte[] be = v.toByteArray();
        byte[] le = new byte[128];
        for (int i = 0; i < 128 && i < be.length; i++) le[i] = be[be.length - 1 - i];
        return le;
    }

    static ThreefishEngine engine(boolean encrypt, byte[] key, byte[] tweak) {
        ThreefishEngine e = new ThreefishEngine(ThreefishEngine.BLOCKSIZE_1024);
        e.init(encrypt, new TweakableBlockCipherParameters(new KeyParameter(key), tweak));
        return e;
    }

    static String stream(ThreefishEngine enc, BigInteger iv, long blocks) {
        StringBuilder s = new StringBuilder();
        byte[] out = new byte[128];
        for (long j = 1; j <= blocks; j++) {
            enc.processBlock(toLe(iv.add(BigInteger.valueOf(j)).mod(MOD)), 0, out, 0);
            s.append(Hex.toHexString(out));
        }
        return s.toString();
    }

    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        StringBuilder out = new StringBuilder();
        String line;
        while ((line = in.readLine()) != null) {
            String[] f = line.trim().split(" ");
            if (f[0].equals("tf")) {
                int e = Integer.parseInt(f[1]);
                byte[] key = Hex.decode(f[2]), tweak = Hex.decode(f[3]), block = Hex.decode(f[4]);
                byte[] iv = new byte[128];
                if (e >= 1) engine(false, key, tweak).processBlock(block, 0, iv, 0);
                else iv = block;
                out.append(Hex.toHexString(iv)).append(' ')
                   .append(stream(engine(true, key, tweak), fromLe(iv), Long.parseLong(f[5]))).append('\n');
            } else if (f[0].equals("ff")) {
                byte[] key = Hex.decode(f[1]), tweak = Hex.decode(f[2]), iv = Hex.decode(f[3]);
                out.append(stream(engine(true, key, tweak), fromLe(iv), 4 * Long.parseLong(f[4]))).append('\n');
            } else if (!f[0].isEmpty()) {
                out.append("?\n");
            }
        }
        System.out.print(out);
    }
}
