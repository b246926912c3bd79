public class ExitThree {
    public static void main(String[] args) {
        System.out.println("Leaving early with status 3.");
        System.exit(3);
        System.out.println("This line is never printed.");
    }
}
