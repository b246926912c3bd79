/** Prints a numbered line every 10 ms for half a minute. */
public class Ticker {
    public static void main(String[] args) throws InterruptedException {
        for (int i = 1; i <= 3000; i++) {
            System.out.println("tick " + i);
            Thread.sleep(10);
        }
    }
}
