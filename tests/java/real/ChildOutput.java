/** Starts child processes that write to the output it inherits, between its own lines. */
public class ChildOutput {
    public static void main(String[] args) throws Exception {
        for (int i = 1; i <= 3; i++) {
            System.out.println("parent before child " + i);
            Process child = new ProcessBuilder("/bin/sh", "-c", "echo child " + i + " says hello; echo child " + i
                    + " complains >&2").inheritIO().start();
            System.out.println("child " + i + " ended with " + child.waitFor());
        }
    }
}
