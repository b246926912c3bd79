// The file's name is not its class's: the first top-level class is the one to run.
class Greeting {
    public static void main(String[] args) {
        System.out.println("Greeting runs from " + Helper.where());
    }
}

class Helper {
    static String where() {
        return "a file named after none of its classes";
    }

    public static void main(String[] args) {
        System.out.println("not this one");
    }
}
