import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Prompts without a line end before each read. */
public class Prompts {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "windows-1252"));
        for (int i = 0; i < 100; i++) {
            System.out.print("p" + i + "> ");
            System.out.println("got " + in.readLine());
        }
    }
}
