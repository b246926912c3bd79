import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Prints every line it reads, until the end of the input. */
public class Echo {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        for (String line = in.readLine(); line != null; line = in.readLine()) {
            System.out.println(line);
        }
    }
}
