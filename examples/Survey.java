import java.util.Scanner;

/** Asks three questions and sums up the answers. */
public class Survey {
    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        System.out.print("What is your name? ");
        String name = in.nextLine().trim();
        System.out.print("How old are you? ");
        while (!in.hasNextInt()) {
            in.nextLine();
            System.out.print("Please type your age in whole years: ");
        }
        int age = in.nextInt();
        in.nextLine();
        System.out.print("Which programming language do you like best? ");
        String language = in.nextLine().trim();
        System.out.println();
        System.out.println("Thank you, " + name + ".");
        System.out.println("In ten years you will be " + (age + 10) + ", and " + language
                + " will be " + (language.length() > 4 ? "older still" : "as short as ever") + ".");
    }
}
