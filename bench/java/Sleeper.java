/** Says it is ready, then sleeps until it is ended. */
public class Sleeper {
    public static void main(String[] args) throws InterruptedException {
        System.out.println("ready");
        Thread.sleep(Long.MAX_VALUE);
    }
}
