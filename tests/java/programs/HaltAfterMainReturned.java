/** Main returns first; a thread still running prints and then stops the VM with Runtime.halt(4). */
public class HaltAfterMainReturned {
    public static void main(String[] args) {
        Thread late = new Thread(() -> {
            try {
                Thread.sleep(300);
            } catch (InterruptedException e) {
                return;
            }
            for (int i = 1; i <= 5000; i++) {
                System.err.println("line " + i + " after main returned");
            }
            Runtime.getRuntime().halt(4);
        });
        late.start();
        System.out.println("main returns");
    }
}
