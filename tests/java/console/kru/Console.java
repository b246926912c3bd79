package kru;

/** Stands in for the support classes' Console: shows that the runner called mainReturned. */
public final class Console {
    private Console() {
    }

    public static void mainReturned() {
        System.out.println("mainReturned was called");
        System.out.flush();
    }
}
