/** A class with no main method to call. */
public class NoMain {
    public static void notMain(String[] args) {
    }
}
