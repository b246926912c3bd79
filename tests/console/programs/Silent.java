/** Computes a little and writes nothing. */
public class Silent {
    public static void main(String[] args) {
        long sum = 0;
        for (int i = 0; i < 1000; i++) sum += i;
        if (sum < 0) System.out.println(sum);
    }
}
