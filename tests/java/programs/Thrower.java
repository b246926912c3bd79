/** Prints a good deal, then lets an exception end main. */
public class Thrower {
    public static void main(String[] args) {
        for (int i = 1; i <= 3000; i++) {
            System.out.println("output line " + i + " before the exception");
        }
        System.out.print("a last fragment without a line end");
        throw new IllegalStateException("thrown by main");
    }
}
