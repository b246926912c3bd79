import java.util.Scanner;

public class Prompt {
    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        System.out.print("Enter a number: ");
        if (!in.hasNextInt()) {
            System.out.println();
            System.out.println("That was not a number.");
            return;
        }
        int n = in.nextInt();
        System.out.println(n + " squared is " + (long) n * n + ".");
    }
}
