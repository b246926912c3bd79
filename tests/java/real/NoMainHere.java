/** A class without a main method. */
public class NoMainHere {
    public static void helper(String[] args) {
        System.out.println("never called");
    }
}
