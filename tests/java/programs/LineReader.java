import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Reads its input line by line and prints each line with its length; NUL bytes shown as "<0>". */
public class LineReader {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "ISO-8859-1"));
        int count = 0;
        for (String line; (line = in.readLine()) != null; count++) {
            System.out.println(line.length() + ": " + line.replace("\0", "<0>"));
        }
        System.out.println(count + " lines");
    }
}
