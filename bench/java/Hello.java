/** The smallest program worth starting: one line of output. */
public class Hello {
    public static void main(String[] args) {
        System.out.println("Hello, world!");
    }
}
