import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;

/**
 * Reads its input to the end through a BufferedReader and a few raw reads, printing "{" before
 * each call into System.in and what the call returned after it: "r" and the bytes asked for, ":"
 * and the result for a read, "a" and the result for available(), then "}".
 */
public class ReadCalls {
    static final InputStream IN = System.in;

    static final InputStream MARKED = new InputStream() {
        @Override
        public int read() throws IOException {
            System.out.print("{");
            int result = IN.read();
            System.out.print("r1:" + (result < 0 ? -1 : 1) + "}");
            return result;
        }

        @Override
        public int read(byte[] bytes, int offset, int length) throws IOException {
            System.out.print("{");
            int result = IN.read(bytes, offset, length);
            System.out.print("r" + length + ":" + result + "}");
            return result;
        }

        @Override
        public int available() throws IOException {
            System.out.print("{");
            int result = IN.available();
            System.out.print("a" + result + "}");
            return result;
        }
    };

    public static void main(String[] args) throws IOException {
        MARKED.read();
        MARKED.read(new byte[7], 0, 7);
        MARKED.available();
        BufferedReader reader = new BufferedReader(new InputStreamReader(MARKED, "ISO-8859-1"), 100);
        int lines = 0;
        while (reader.readLine() != null) {
            lines++;
        }
        MARKED.read();
        MARKED.available();
        System.out.println();
        System.out.println(lines + " lines");
    }
}
