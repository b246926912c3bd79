import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Reads every line until the end of the input and prints only how many there were. */
public class CountLines {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        int count = 0;
        while (in.readLine() != null) {
            count++;
        }
        System.out.println(count + " lines");
    }
}
