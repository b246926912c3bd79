import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Says it is ready, then waits for one line of input and ends. */
public class AwaitLine {
    public static void main(String[] args) throws IOException {
        System.out.println("ready");
        new BufferedReader(new InputStreamReader(System.in)).readLine();
    }
}
