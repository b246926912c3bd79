// main lives in a nested class, which the user names.
public class Outer {
    static String name() {
        return "Outer";
    }

    public static class Main {
        public static void main(String[] args) {
            System.out.println("nested main of " + name() + " with " + args.length + " arguments");
        }
    }
}
