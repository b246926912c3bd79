import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Prints each line it reads in brackets, then "end" at the end of the input. */
public class Lines {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        for (String line; (line = in.readLine()) != null; ) System.out.println("[" + line + "]");
        System.out.println("end");
    }
}
