import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

/** Reads lines until the input fails. */
public class ReadError {
    public static void main(String[] args) {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        try {
            String line;
            while ((line = in.readLine()) != null) {
                System.out.println("line:" + line);
            }
            System.out.println("end of input");
        } catch (IOException e) {
            System.out.println("IOException: " + e.getMessage());
        }
    }
}
