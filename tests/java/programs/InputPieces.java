import java.io.IOException;
import java.io.InputStream;

/** Reports the length of each input line as it arrives, then reads past the end twice more. */
public class InputPieces {
    public static void main(String[] args) throws IOException {
        InputStream in = System.in;
        int length = 0;
        int lines = 0;
        for (int b; (b = in.read()) != -1;) {
            if (b == '\n') {
                System.out.println("line " + ++lines + ": " + length + " characters");
                length = 0;
            } else {
                length++;
            }
        }
        System.out.println("end of input");
        System.out.println("read again: " + in.read());
        System.out.println("and again: " + in.read(new byte[10], 0, 10));
    }
}
