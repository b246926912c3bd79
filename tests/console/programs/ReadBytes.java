import java.io.IOException;

/** Reads standard input a byte at a time to its end, then once more, and prints the codes. */
public class ReadBytes {
    public static void main(String[] args) throws IOException {
        StringBuilder codes = new StringBuilder();
        int code;
        do {
            code = System.in.read();
            codes.append(code).append(' ');
        } while (code != -1);
        codes.append(System.in.read());
        System.out.println(codes);
    }
}
