import java.io.IOException;

/** Reads lines byte by byte to the end of input, then reads once more. */
public class ReadToEnd {
    public static void main(String[] args) throws IOException {
        StringBuilder line = new StringBuilder();
        int c;
        while ((c = System.in.read()) != -1) {
            if (c == '\n') {
                System.out.println("line:" + line);
                line.setLength(0);
            } else {
                line.append((char) c);
            }
        }
        System.out.println("eof");
        System.out.println("again=" + System.in.read(new byte[10]));
    }
}
