/** Prints 200 numbered lines, one every 2 ms, then ends. */
public class Brief {
    public static void main(String[] args) throws Exception {
        for (int i = 1; i <= 200; i++) {
            System.out.println("line " + i);
            Thread.sleep(2);
        }
    }
}
