package kru;

/** Called by the runner after the program's main has returned. */
public final class Console {
    private Console() {
    }

    /** Pushes out whatever the program left in System.out and System.err, which it may have replaced. */
    public static void mainReturned() {
        System.out.flush();
        System.err.flush();
    }
}
