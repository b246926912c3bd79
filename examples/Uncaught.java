public class Uncaught {
    static int divide(int a, int b) {
        return a / b;
    }

    public static void main(String[] args) {
        System.out.println("Dividing 10 by 0...");
        System.out.println(divide(10, 0));
    }
}
