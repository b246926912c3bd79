import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;

public class Greeter {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in));
        System.out.println("What is your name?");
        String name = in.readLine();
        if (name == null || name.trim().isEmpty()) {
            System.out.println("Hello, whoever you are.");
        } else {
            System.out.println("Hello, " + name.trim() + "!");
        }
    }
}
