/** Prints its arguments, one a line, each between brackets. */
public class Arguments {
    public static void main(String[] args) {
        System.out.println(args.length + " arguments");
        for (String argument : args) {
            System.out.println("[" + argument + "]");
        }
    }
}
