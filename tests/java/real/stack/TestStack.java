public class TestStack {
    public static void main(String[] args) {
        Stack stack = new Stack();
        for (int i = 1; i <= 10; i++) {
            stack.push(i * i);
        }
        StringBuilder popped = new StringBuilder();
        while (!stack.isEmpty()) {
            popped.append(stack.pop()).append(' ');
        }
        System.out.println("popped: " + popped.toString().trim());
    }
}
