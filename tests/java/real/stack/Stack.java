/** A stack of ints, in a file of its own beside the program that uses it. */
public class Stack {
    private int[] items = new int[4];
    private int size;

    public void push(int item) {
        if (size == items.length) {
            items = java.util.Arrays.copyOf(items, size * 2);
        }
        items[size++] = item;
    }

    public int pop() {
        return items[--size];
    }

    public boolean isEmpty() {
        return size == 0;
    }
}
