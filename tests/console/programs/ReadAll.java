import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Reads standard input to its end, twice over, and counts the lines. */
public class ReadAll {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        int lines = 0;
        while (in.readLine() != null) lines++;
        int more = in.readLine() == null ? 0 : 1;
        System.out.println(lines + " lines, then " + more);
    }
}
