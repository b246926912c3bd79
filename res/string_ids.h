// Names of the string table's identifiers, generated from tolvane.rc by rcgen --string-ids (the
// scheme is described there); do not edit.
#pragma once

enum StringId : int {
  // "Internal Tolvane Error"
  IDS_INTERNAL_TOLVANE_ERROR = 1001,
  // "The "-java <path to Java VM DLL>" option was not supplied"
  IDS_THE_JAVA_PATH_TO_JAVA_VM_DLL_OPTION_WAS_NOT_SUPPLIED = 1002,
  // "The "-cp <classpath>" option was not supplied"
  IDS_THE_CP_CLASSPATH_OPTION_WAS_NOT_SUPPLIED = 1003,
  // "The "-class <name of class file>" option was not supplied"
  IDS_THE_CLASS_NAME_OF_CLASS_FILE_OPTION_WAS_NOT_SUPPLIED = 1004,
  // "Unable to load JavaVM DLL located at "%1" ..."
  IDS_UNABLE_TO_LOAD_JAVA_VM_DLL_LOCATED_AT = 1006,
  // "Unable to locate procedure "%1" in DLL located at "%2""
  IDS_UNABLE_TO_LOCATE_PROCEDURE_IN_DLL_LOCATED_AT = 1007,
  // "Unable to find the class "%1""
  IDS_UNABLE_TO_FIND_THE_CLASS = 1008,
  // "Unable to find the method "%2" in the class "%1""
  IDS_UNABLE_TO_FIND_THE_METHOD_IN_THE_CLASS = 1009,
  // "Malformed command line option. ..."
  IDS_MALFORMED_COMMAND_LINE_OPTION = 1011,
  // "Out of memory allocating space for string "%1""
  IDS_OUT_OF_MEMORY_ALLOCATING_SPACE_FOR_STRING = 1012,
  // "Unknown command line option "%1""
  IDS_UNKNOWN_COMMAND_LINE_OPTION = 1014,
  // "Unable to create Java VM"
  IDS_UNABLE_TO_CREATE_JAVA_VM_1015 = 1015,
  // "Unable to load library "%1" ..."
  IDS_UNABLE_TO_LOAD_LIBRARY = 1016,
  // "Illegal application path name "%1""
  IDS_ILLEGAL_APPLICATION_PATH_NAME = 1017,
  // "Unable to create thread"
  IDS_UNABLE_TO_CREATE_THREAD = 1018,
  // "Unable to free memory allocated by DLL"
  IDS_UNABLE_TO_FREE_MEMORY_ALLOCATED_BY_DLL = 1019,
  // "Execution - Open File Failed"
  IDS_EXECUTION_OPEN_FILE_FAILED = 1020,
  // "Unable to open input file "%1" for read ..."
  IDS_UNABLE_TO_OPEN_INPUT_FILE_FOR_READ = 1021,
  // "Unable to open output file "%1" for write ..."
  IDS_UNABLE_TO_OPEN_OUTPUT_FILE_FOR_WRITE = 1022,
  // "Bad Fullscreen Option. ..."
  IDS_BAD_FULLSCREEN_OPTION = 1023,
  // "Bad Text Rows Option. ..."
  IDS_BAD_TEXT_ROWS_OPTION = 1024,
  // "Bad Text Cols Option. ..."
  IDS_BAD_TEXT_COLS_OPTION = 1025,
  // "Bad Font Size Option. ..."
  IDS_BAD_FONT_SIZE_OPTION = 1026,
  // "Bad Caret Width Option. ..."
  IDS_BAD_CARET_WIDTH_OPTION = 1027,
  // "Bad Logging Option. ..."
  IDS_BAD_LOGGING_OPTION = 1028,
  // "Bad Windows Message Logging Option. ..."
  IDS_BAD_WINDOWS_MESSAGE_LOGGING_OPTION = 1029,
  // "Bad Dialog Font Size Option. ..."
  IDS_BAD_DIALOG_FONT_SIZE_OPTION = 1030,
  // "Bad Spaces Per Tab Option. ..."
  IDS_BAD_SPACES_PER_TAB_OPTION = 1031,
  // "Bad Verify DB Option. ..."
  IDS_BAD_VERIFY_DB_OPTION = 1032,
  // "Unable to locate the String class"
  IDS_UNABLE_TO_LOCATE_THE_STRING_CLASS = 1033,
  // "Unable to create a String array for the %1!d! command line arguments"
  IDS_UNABLE_TO_CREATE_A_STRING_ARRAY_FOR_THE_COMMAND_LINE_ARGUMENTS = 1034,
  // "Unable to create a String object for command line argument #%1!d!"
  IDS_UNABLE_TO_CREATE_A_STRING_OBJECT_FOR_COMMAND_LINE_ARGUMENT = 1035,
  // "Unable to signal main to start printing"
  IDS_UNABLE_TO_SIGNAL_MAIN_TO_START_PRINTING = 1036,
  // "Unable to send print job to main program (%1!d!)"
  IDS_UNABLE_TO_SEND_PRINT_JOB_TO_MAIN_PROGRAM = 1037,
  // "Unable to signal main to process exception"
  IDS_UNABLE_TO_SIGNAL_MAIN_TO_PROCESS_EXCEPTION = 1038,
  // "Unable to send exception text to main program (%1!d!)"
  IDS_UNABLE_TO_SEND_EXCEPTION_TEXT_TO_MAIN_PROGRAM = 1039,
  // "Unable to write to log file (Windows error = %1!d!)"
  IDS_UNABLE_TO_WRITE_TO_LOG_FILE = 1040,
  // "Write to log file failed (Wrote %1!d! of %2!d! bytes)"
  IDS_WRITE_TO_LOG_FILE_FAILED = 1041,
  // "Unable to flush log file (Windows error = %1!d!)"
  IDS_UNABLE_TO_FLUSH_LOG_FILE = 1042,
  // "Unable to signal main to process diagnostic message"
  IDS_UNABLE_TO_SIGNAL_MAIN_TO_PROCESS_DIAGNOSTIC_MESSAGE = 1043,
  // "Unable to write diagnostic message to main program (%1!d!)"
  IDS_UNABLE_TO_WRITE_DIAGNOSTIC_MESSAGE_TO_MAIN_PROGRAM = 1044,
  // "Bad Running JRE 1.3 Option. ..."
  IDS_BAD_RUNNING_JRE_1_3_OPTION = 1045,
  // "Unable to write to output file "%1" ..."
  IDS_UNABLE_TO_WRITE_TO_OUTPUT_FILE = 1046,
  // "The class "%1" is not an applet. ..."
  IDS_THE_CLASS_IS_NOT_AN_APPLET = 1047,
  // "Unable to create Java VM ..."
  IDS_UNABLE_TO_CREATE_JAVA_VM_1048 = 1048,
  // "CreateBrush failed"
  IDS_CREATE_BRUSH_FAILED = 2001,
  // "RegisterClassEx failed"
  IDS_REGISTER_CLASS_EX_FAILED = 2002,
  // "This command is not processed anywhere (%1!d!)"
  IDS_THIS_COMMAND_IS_NOT_PROCESSED_ANYWHERE = 2003,
  // "Wrong window type for call (%1!d!/%1!d!)"
  IDS_WRONG_WINDOW_TYPE_FOR_CALL = 2004,
  // "GetWindowLong failed (%1!d!)"
  IDS_GET_WINDOW_LONG_FAILED = 2005,
  // "Not enough memory to resize window"
  IDS_NOT_ENOUGH_MEMORY_TO_RESIZE_WINDOW = 2006,
  // "Unable to resize window"
  IDS_UNABLE_TO_RESIZE_WINDOW = 2007,
  // "CreateFont failed"
  IDS_CREATE_FONT_FAILED = 2008,
  // "CreateWindow failed (Error=%1!d!)"
  IDS_CREATE_WINDOW_FAILED = 2009,
  // "Vorel has gone into an infinite loop.  Please record the following numbers: ..."
  IDS_VOREL_HAS_GONE_INTO_AN_INFINITE_LOOP = 2010,
  // "LoadString failed"
  IDS_LOAD_STRING_FAILED = 2101,
  // "FormatMessage failed ("%1")"
  IDS_FORMAT_MESSAGE_FAILED = 2102,
  // "Halt Program"
  IDS_HALT_PROGRAM = 3001,
  // "Empty File"
  IDS_EMPTY_FILE = 3002,
  // "Copy Failed"
  IDS_COPY_FAILED = 3003,
  // "Windows File Dialog Error"
  IDS_WINDOWS_FILE_DIALOG_ERROR = 3004,
  // "Save Failed"
  IDS_SAVE_FAILED = 3005,
  // "Closing the standard input/output window will halt the %1 program. ..."
  IDS_CLOSING_THE_STANDARD_INPUT_OUTPUT_WINDOW_WILL_HALT_THE_PROGRAM = 4001,
  // "No text to save"
  IDS_NO_TEXT_TO_SAVE = 4002,
  // "No text to print"
  IDS_NO_TEXT_TO_PRINT = 4003,
  // "Not enough free memory to copy selection to clipboard"
  IDS_NOT_ENOUGH_FREE_MEMORY_TO_COPY_SELECTION_TO_CLIPBOARD = 4004,
  // "Line Database Verify Failed (check %4!d!) ..."
  IDS_LINE_DATABASE_VERIFY_FAILED = 4005,
  // "An error occurred in the Windows file dialog ..."
  IDS_AN_ERROR_OCCURRED_IN_THE_WINDOWS_FILE_DIALOG = 4006,
  // "Line DB Verify Failed (check %4!d!: %5!d! %6!d!)"
  IDS_LINE_DB_VERIFY_FAILED = 4007,
  // "Unable to save the console text to "%1" ..."
  IDS_UNABLE_TO_SAVE_THE_CONSOLE_TEXT_TO = 4008,
  // "Pause"
  IDS_PAUSE_5001 = 5001,
  // "Close"
  IDS_CLOSE_5002 = 5002,
  // "Print"
  IDS_PRINT_5003 = 5003,
  // "Save"
  IDS_SAVE_5004 = 5004,
  // "Copy"
  IDS_COPY_5005 = 5005,
  // "Paste"
  IDS_PASTE_5006 = 5006,
  // "Resume"
  IDS_RESUME_5007 = 5007,
  // "Pause"
  IDS_PAUSE_5021 = 5021,
  // "Close (^W)"
  IDS_CLOSE_5022 = 5022,
  // "Print (^P)"
  IDS_PRINT_5023 = 5023,
  // "Save (^S)"
  IDS_SAVE_5024 = 5024,
  // "Copy (^C)"
  IDS_COPY_5025 = 5025,
  // "Paste (^V)"
  IDS_PASTE_5026 = 5026,
  // "Resume"
  IDS_RESUME_5027 = 5027,
  // "VorelConsoleWindow"
  IDS_VOREL_CONSOLE_WINDOW = 6001,
  // "VorelConsoleTextWindow"
  IDS_VOREL_CONSOLE_TEXT_WINDOW = 6002,
  // "VorelConsoleButtonBar"
  IDS_VOREL_CONSOLE_BUTTON_BAR = 6003,
  // "VorelConsoleRaisedFrameWindow"
  IDS_VOREL_CONSOLE_RAISED_FRAME_WINDOW = 6004,
  // "MS Shell Dlg"
  IDS_MS_SHELL_DLG = 7001,
};
