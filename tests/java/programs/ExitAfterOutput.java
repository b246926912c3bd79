/**
 * Prints a lot, ends with a text that has no line end, then leaves through System.exit(3), or
 * through Runtime.halt(3) with the argument "halt".
 */
public class ExitAfterOutput {
    public static void main(String[] args) {
        for (int i = 1; i <= 20000; i++) {
            System.out.println("line " + i + " before the exit");
        }
        System.out.print("no line end before the exit");
        if (args.length > 0 && args[0].equals("halt")) {
            Runtime.getRuntime().halt(3);
        }
        System.exit(3);
    }
}
