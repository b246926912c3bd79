/**
 * A shutdown hook that takes its time, then prints: its output belongs to the program's output
 * whether main returns or, with the argument "exit", ends the VM with System.exit.
 */
public class ShutdownHookOutput {
    public static void main(String[] args) {
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            try {
                Thread.sleep(400);
            } catch (InterruptedException e) {
                return;
            }
            System.out.println("saved on the way out");
        }));
        System.out.println("main ends");
        if (args.length > 0 && args[0].equals("exit")) {
            System.exit(0);
        }
    }
}
