/** Prints the count of lines given first, at the rate given second (lines a second), in steps of a millisecond. */
public class Paced {
    public static void main(String[] args) throws InterruptedException {
        int count = Integer.parseInt(args[0]);
        double perSecond = Double.parseDouble(args[1]);
        long start = System.nanoTime();
        for (int i = 1; i <= count; i++) {
            long due = start + (long) (i * 1e9 / perSecond);
            long wait = due - System.nanoTime();
            if (wait > 0) Thread.sleep(wait / 1000000, (int) (wait % 1000000));
            System.out.println("Line " + i + " of " + count + ": the quick brown fox jumps over the lazy dog");
        }
    }
}
