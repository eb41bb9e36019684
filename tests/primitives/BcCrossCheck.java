// Skein and Threefish through Bouncy Castle, one answer line per input line:
//   skein STATE_BITS OUT_BITS KEY_HEX|- MSG_HEX|-   -> digest (or MAC when a key is given)
//   tf BLOCK_BITS KEY_HEX TWEAK_HEX BLOCK_HEX       -> enciphered block
import java.io.BufferedReader;
import java.io.InputStreamReader;
import org.bouncycastle.crypto.digests.SkeinDigest;
import org.bouncycastle.crypto.engines.ThreefishEngine;
import org.bouncycastle.crypto.macs.SkeinMac;
import org.bouncycastle.crypto.params.KeyParameter;
import org.bouncycastle.crypto.params.TweakableBlockCipherParameters;
import org.bouncycastle.util.encoders.Hex;

public class BcCrossCheck {
    static byte[] hex(String s) {
        return s.equals("-") ? new byte[0] : Hex.decode(s);
    }

    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        StringBuilder out = new StringBuilder();
        String line;
        while ((line = in.readLine()) != null) {
            String[] f = line.trim().split(" ");
            if (f[0].equals("skein")) {
                int state = Integer.parseInt(f[1]), bits = Integer.parseInt(f[2]);
                byte[] key = hex(f[3]), msg = hex(f[4]);
                byte[] r = new byte[(bits + 7) / 8];
                if (key.length == 0) {
                    SkeinDigest d = new SkeinDigest(state, bits);
                    d.update(msg, 0, msg.length);
                    d.doFinal(r, 0);
                } else {
                    SkeinMac m = new SkeinMac(state, bits);
                    m.init(new KeyParameter(key));
                    m.update(msg, 0, msg.length);
                    m.doFinal(r, 0);
                }
                out.append(Hex.toHexString(r).toUpperCase()).append('\n');
            } else if (f[0].equals("tf")) {
                ThreefishEngine e = new ThreefishEngine(Integer.parseInt(f[1]));
                e.init(true, new TweakableBlockCipherParameters(new KeyParameter(hex(f[2])), hex(f[3])));
                byte[] block = hex(f[4]), r = new byte[block.length];
                e.processBlock(block, 0, r, 0);
                out.append(Hex.toHexString(r).toUpperCase()).append('\n');
            } else if (!f[0].isEmpty()) {
                out.append("?\n");
            }
        }
        System.out.print(out);
    }
}
