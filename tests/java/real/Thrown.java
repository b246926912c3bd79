/** Prints a little, then ends with an exception that carries a cause. */
public class Thrown {
    public static void main(String[] args) {
        System.out.println("about to fail");
        try {
            Integer.parseInt("twelve");
        } catch (NumberFormatException e) {
            throw new IllegalStateException("the count is not a number", e);
        }
    }
}
