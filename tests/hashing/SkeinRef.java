// Reference Skein-1024-1024 and SkeinMac-1024-1024 over files, from Bouncy Castle.
// Each input line: <path> <offset> [<key hex>]; each output line: the hex digest.
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.file.Files;
import java.nio.file.Paths;
import org.bouncycastle.crypto.digests.SkeinDigest;
import org.bouncycastle.crypto.macs.SkeinMac;
import org.bouncycastle.crypto.params.KeyParameter;
import org.bouncycastle.util.encoders.Hex;

public class SkeinRef {
    public static void main(String[] args) throws Exception {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        String line;
        while ((line = in.readLine()) != null) {
            String[] f = line.trim().split(" ");
            if (f.length < 2)
                continue;
            byte[] all = Files.readAllBytes(Paths.get(f[0]));
            int off = Integer.parseInt(f[1]);
            byte[] out = new byte[128];
            if (f.length > 2) {
                SkeinMac mac = new SkeinMac(1024, 1024);
                mac.init(new KeyParameter(Hex.decode(f[2])));
                mac.update(all, off, all.length - off);
                mac.doFinal(out, 0);
            } else {
                SkeinDigest d = new SkeinDigest(1024, 1024);
                d.update(all, off, all.length - off);
                d.doFinal(out, 0);
            }
            System.out.println(Hex.toHexString(out));
        }
    }
}
