/** Prints a lot, ends with a text that has no line end, then stops the VM with Runtime.halt(3). */
public class HaltAfterOutput {
    public static void main(String[] args) {
        for (int i = 1; i <= 20000; i++) {
            System.out.println("line " + i + " before the halt");
        }
        System.out.print("no line end before the halt");
        Runtime.getRuntime().halt(3);
    }
}
