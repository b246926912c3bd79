import java.util.Scanner;

/** Echoes each line read with Scanner, with its length and the code of every character. */
public class Accents {
    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        while (in.hasNextLine()) {
            String line = in.nextLine();
            StringBuilder codes = new StringBuilder();
            for (char c : line.toCharArray()) {
                codes.append(' ').append((int) c);
            }
            System.out.println(line + " (" + line.length() + ":" + codes + ")");
        }
        System.out.println("Olá, até logo");
    }
}
