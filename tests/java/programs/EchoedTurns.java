import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;

/** Prompts and prints between reads of every kind, so that echoed input shows which read took each line. */
public class EchoedTurns {
    public static void main(String[] args) throws IOException {
        InputStream in = System.in;
        System.out.print("first> ");
        System.out.println("byte " + (char) in.read());
        byte[] buffer = new byte[4];
        System.out.println("read " + in.read(buffer) + " then " + in.read(buffer) + " then " + in.read(buffer));
        System.err.println("available " + in.available());
        System.out.print("second> ");
        System.out.println("read " + in.read(buffer));
        BufferedReader reader = new BufferedReader(new InputStreamReader(in), 16);
        for (String line; (line = reader.readLine()) != null;) {
            System.out.println("got [" + line + "]");
            System.err.print("next> ");
        }
        System.out.println("end, then " + in.read() + " and " + in.available());
    }
}
