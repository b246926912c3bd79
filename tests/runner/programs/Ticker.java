/**
 * Prints a numbered line every 10 ms for half a minute. Given a file name, it makes that file
 * once the first line is out, so that a test can act when the program surely printed.
 */
public class Ticker {
    public static void main(String[] args) throws Exception {
        for (int i = 1; i <= 3000; i++) {
            System.out.println("tick " + i);
            if (i == 1 && args.length > 0) {
                System.out.flush();
                new java.io.File(args[0]).createNewFile();
            }
            Thread.sleep(10);
        }
    }
}
