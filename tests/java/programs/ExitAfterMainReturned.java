/**
 * Main returns first; a thread still running prints and then ends the VM with System.exit(4), or
 * with Runtime.halt(4) with the argument "halt".
 */
public class ExitAfterMainReturned {
    public static void main(String[] args) {
        boolean halt = args.length > 0 && args[0].equals("halt");
        Thread late = new Thread(() -> {
            try {
                Thread.sleep(300);
            } catch (InterruptedException e) {
                return;
            }
            for (int i = 1; i <= 5000; i++) {
                System.err.println("line " + i + " after main returned");
            }
            if (halt) {
                Runtime.getRuntime().halt(4);
            }
            System.exit(4);
        });
        late.start();
        System.out.println("main returns");
    }
}
