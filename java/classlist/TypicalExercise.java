import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.time.LocalDate;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.HashMap;
import java.util.LinkedHashMap;
import java.util.HashSet;
import java.util.Iterator;
import java.util.LinkedList;
import java.util.List;
import java.util.Map;
import java.util.Random;
import java.util.Scanner;
import java.util.TreeMap;
import java.util.stream.Collectors;

/**
 * What the exercises of a first programming course use, run once to find the JDK classes that
 * the runner's class archive holds: console input, formatted output, strings, collections,
 * dates, lambdas and streams, a thread, caught exceptions and one that ends main.
 */
public class TypicalExercise {
    public static void main(String[] args) throws Exception {
        Scanner in = new Scanner(System.in);
        System.out.print("How many? ");
        int count = in.nextInt();
        double total = 0;
        List<Integer> values = new ArrayList<>();
        for (int i = 0; i < count; i++) {
            int value = in.nextInt();
            values.add(value);
            total += value;
        }
        String name = in.next();
        double ratio = in.nextDouble();
        in.nextLine();
        String line = in.nextLine();
        System.out.printf("Average of %d values: %.2f%n", count, total / count);
        System.out.println(String.format("%-10s|%5d|%8.3f|%s", name, count, Math.sqrt(total) * ratio, line.trim()));

        Collections.sort(values);
        Map<String, Integer> parities = new HashMap<>();
        for (int value : values) {
            parities.merge(value % 2 == 0 ? "even" : "odd", 1, Integer::sum);
        }
        values.sort((a, b) -> b - a);
        StringBuilder joined = new StringBuilder();
        for (int value : values) {
            joined.append(value).append(',');
        }
        System.out.println(parities + " " + values + " " + joined + " max " + Collections.max(values) + " "
                + Arrays.toString(new int[] {count, values.size()}));

        Random random = new Random(42);
        System.out.println(random.nextInt(10) + Math.abs(-3) + Math.pow(2, 3) + Math.max(1, 2) + " "
                + Integer.parseInt("12") + Double.parseDouble("1.5") + " " + "a,b,c".split(",").length + " "
                + "Exercise".toUpperCase().charAt(0) + Character.isDigit('7') + " " + "text".indexOf('x')
                + "text".substring(1).equals("ext") + String.valueOf(3.5f) + Long.MAX_VALUE);

        LinkedList<String> queue = new LinkedList<>(Arrays.asList("a", "b"));
        TreeMap<String, Integer> sorted = new TreeMap<>(parities);
        HashSet<Integer> distinct = new HashSet<>(values);
        Iterator<Integer> each = distinct.iterator();
        int sum = 0;
        while (each.hasNext()) {
            sum += each.next();
        }
        System.out.println(queue.poll() + " " + sorted.firstKey() + " " + sum);
        Map<String, Double> ordered = new LinkedHashMap<>();
        ordered.put(name, ratio);
        LocalDate due = LocalDate.of(2027, 1, 3).plusDays(count);
        System.out.println(ordered + " " + due + " " + due.getDayOfWeek() + " "
                + due.format(DateTimeFormatter.ofPattern("dd.MM.yyyy")));
        List<String> words = List.of("one", "two", "three");
        System.out.println(String.join("-", words) + " "
                + values.stream().filter(value -> value > 4).mapToInt(Integer::intValue).sum() + " "
                + words.stream().map(String::length).collect(Collectors.toList()));

        Thread helper = new Thread(() -> System.out.println("from a thread"));
        helper.start();
        helper.join();
        Thread.sleep(1);

        BufferedReader reader = new BufferedReader(new InputStreamReader(System.in));
        System.out.println("the rest: " + reader.readLine());
        try {
            Object nothing = null;
            nothing.toString();
        } catch (NullPointerException e) {
            e.printStackTrace();
        }
        try {
            int[] one = new int[1];
            one[count] = 1;
        } catch (ArrayIndexOutOfBoundsException e) {
            System.err.println(e);
        }
        try {
            Integer.parseInt(name);
        } catch (NumberFormatException e) {
            System.err.println(e.getMessage());
        }
        throw new IllegalStateException("the end of the exercise");
    }
}
