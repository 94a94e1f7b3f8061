#' Import capture histories in the shapes field data are kept in
#'
#' Reads a file of capture histories in any shape `obrantis import` reads and
#' makes a complete capture-history file for [obrantis_convert()] of it, in
#' memory. The import never guesses: where the file needs a choice (which
#' count column, how to read a code), it stops with an error that lists the
#' candidates and says how to choose with this function's arguments.
#'
#' The shapes:
#' \describe{
#'   \item{`"histories"`}{a history string, one character a period, then
#'     count columns (blanks or tabs between, a `;` at the end or not), as in
#'     `.inp` files; a negative count is that many animals lost at their last
#'     capture.}
#'   \item{`"table"`}{a delimited table with a header row (comma, semicolon or
#'     tab between the cells), such as [utils::write.csv()] writes: a history
#'     column or one column per period, count columns, group columns.}
#'   \item{`"codes"`}{one code per period, separated by blanks or `;`,
#'     optionally followed by words.}
#' }
#'
#' The file is read as the command line reads it, block by block: a device or
#' a FIFO is a stream, a line longer than 1 MiB or a 32001st distinct history
#' stops the import, with the command line's message.
#'
#' @param file the path of the file to import.
#' @param shape the shape of its lines; `"auto"` recognises it from the file.
#' @param group which animals to take: a count column, by number or name, or
#'   one level of a group column of a table, `c(sex = "F")` (or `"sex=F"`).
#' @param pool `TRUE` to sum all count columns.
#' @param codes what each code means: a named vector such as
#'   `c("2" = "lost", "3-9" = "caught", "." = "not caught")` (or a text
#'   `"2=lost,3-9=1,.=0"`); each code is read as not caught (`"0"`, `"not
#'   caught"`), caught (`"1"`, `"caught"`) or caught and not released
#'   (`"lost"`); a range such as `3-9` stands for every code in it. Without a
#'   map only 0 and 1 are read.
#' @param history the history column of a table (name or number), or its
#'   first and last period columns (`"FIRST-LAST"`).
#' @param count the count column of a table, or of codes per period (name or
#'   number); `"none"`: every line is one animal.
#' @param counts for history strings: how many of the columns after the
#'   history are counts (the rest are not read).
#' @param title the title of the study; without one, a title is made from
#'   what was read.
#' @param intervals the lengths of the intervals between periods, a numeric
#'   vector or a text (`"1,1,2.5"`).
#' @param text the file's text instead of `file` (lines, one string or raw
#'   bytes, as for [obrantis_convert()]).
#' @return An object of class `obrantis_input`: the capture-history file, one
#'   string, with the import's summary in its attribute `summary`. Give it to
#'   [obrantis_convert()], or write it with [write_input()].
#'
#'   A failure is an R error of class `obrantis_error`; one that needs a
#'   choice (which count column, what a code means) is also of class
#'   `obrantis_choice`, says how to choose with this function's arguments,
#'   and holds the candidates as a data frame in its field `choices`.
#' @examples
#' # The dipper data as published: a history, then a count of males and one
#' # of females on every line.
#' ed <- system.file("extdata", "ed.inp", package = "obrantis")
#' readLines(ed, n = 3)
#' females <- obrantis_import(ed, group = 2, title = "European dipper, females")
#' females
#' obrantis_convert(females)
#'
#' # Without a choice of count column the import stops and lists them.
#' choice <- tryCatch(obrantis_import(ed), obrantis_choice = identity)
#' conditionMessage(choice)
#' choice$choices
#' @export
obrantis_import <- function(file, shape = c("auto", "histories", "table", "codes"), group = NULL,
                            pool = FALSE, codes = NULL, history = NULL, count = NULL, counts = NULL, title = NULL,
                            intervals = NULL, text = NULL) {
  if (missing(file)) file <- NULL
  if (!is.character(shape) || !length(shape)) abort("'shape' must be one of \"auto\", \"histories\", \"table\" or \"codes\"")
  shape <- if (length(shape) > 1L) "auto" else shape
  if (!shape %in% c("auto", "histories", "table", "codes")) {
    abort("'shape' must be one of \"auto\", \"histories\", \"table\" or \"codes\", not ", quoted(shape))
  }
  if (!is.logical(pool) || length(pool) != 1L || is.na(pool)) abort("'pool' must be TRUE or FALSE")
  options <- c(shape = if (shape == "auto") "" else shape, group = selection_text(group, "group", number = TRUE),
               codes = code_map(codes), history = choice(history, "history"), count = choice(count, "count"),
               counts = choice(counts, "counts"), title = text_choice(title, "title"),
               intervals = interval_list(intervals))
  if (is.null(text) && !inherits(file, "obrantis_input")) {
    path <- checked_path(file)
    options[["source"]] <- enc2utf8(basename(path))
    raw <- import_file(path.expand(path), path, options, pool, option_words("line"))
  } else {
    raw <- import_bytes(input_bytes(file, text), options, pool, option_words("line"))
  }
  finish_import_raw(raw, table = FALSE)
  new_input(raw)
}

new_input <- function(raw) {
  structure(raw$input_file, summary = raw$summary, reading = reading_frame(raw$reading), class = "obrantis_input")
}

# One choice given as a name or a number; "" when not given.
choice <- function(value, name) {
  if (is.null(value)) return("")
  if (length(value) != 1L || is.na(value) || !(is.character(value) || is.numeric(value))) {
    abort("'", name, "' must be one name or number")
  }
  if (is.numeric(value)) format(value, scientific = FALSE, trim = TRUE) else enc2utf8(value)
}

text_choice <- function(value, name) {
  if (is.null(value)) return("")
  if (!is.character(value) || length(value) != 1L || is.na(value)) abort("'", name, "' must be one text")
  enc2utf8(value)
}

# A selection by value, c(sex = "F") or "sex=F", as the importer's COLUMN=VALUE;
# with `number`, a count column's number or name is taken too.
selection_text <- function(value, name, number = FALSE) {
  if (is.null(value)) return("")
  if (length(value) != 1L || is.na(value) || is.list(value)) {
    abort("'", name, "' must be one selection such as ", name, " = c(sex = \"F\")")
  }
  if (!is.null(names(value)) && nzchar(names(value))) {
    return(enc2utf8(paste0(names(value), "=", as.character(value))))
  }
  if (is.numeric(value) && number) return(choice(value, name))
  if (is.character(value) && (number || grepl("=", value, fixed = TRUE))) return(enc2utf8(value))
  abort("'", name, "' must be one selection such as ", name, " = c(sex = \"F\")")
}

# The meanings R users write, as the importer's map: "caught" is 1, "not caught" 0.
code_map <- function(codes) {
  if (is.null(codes)) return("")
  if (!is.null(names(codes))) {
    if (anyNA(codes) || any(!nzchar(names(codes)))) abort("each code of 'codes' must be named: codes = c(\"2\" = \"lost\")")
    meanings <- as.character(codes)
    meanings[meanings %in% c("caught", "TRUE")] <- "1"
    meanings[meanings %in% c("not caught", "missed", "FALSE")] <- "0"
    wrong <- !meanings %in% c("0", "1", "lost")
    if (any(wrong)) {
      abort("a code means \"0\" (not caught), \"1\" (caught) or \"lost\", not ", quoted(as.character(codes)[wrong][1L]),
            " (code ", quoted(names(codes)[wrong][1L]), ")")
    }
    return(enc2utf8(paste0(names(codes), "=", meanings, collapse = ",")))
  }
  choice(codes, "codes")
}

# The interval lengths as the importer's text, which it checks as it checks
# the command line's: every value goes through, NA and all, for the importer
# to refuse what it refuses in its own words.
interval_list <- function(intervals) {
  if (is.null(intervals)) return("")
  if (is.numeric(intervals)) {
    text <- vapply(intervals, function(x) format(x, scientific = FALSE, trim = TRUE, digits = 15), "")
    return(paste(text, collapse = ","))
  }
  if (!is.character(intervals)) abort("'intervals' must be numbers, such as intervals = c(1, 1, 2.5)")
  enc2utf8(paste(intervals, collapse = ","))
}

#' @export
print.obrantis_input <- function(x, ...) {
  lines <- strsplit(unclass(x)[[1L]], "\n", fixed = TRUE)[[1L]]
  print_reading(x)
  cat("obrantis input file, ", length(lines), " lines", "\n", sep = "")
  shown <- utils::head(lines, 8L)
  cat(paste0("| ", shown), sep = "\n")
  if (length(lines) > length(shown)) cat("| ... (", length(lines) - length(shown), " more lines)\n", sep = "")
  invisible(x)
}

# What the import read: the columns and what each was read as, given or
# inferred, then the importer's summary (rows taken and left out, groups,
# codes, animals).
print_reading <- function(input) {
  reading <- attr(input, "reading")
  summary <- attr(input, "summary")
  if (length(summary)) cat(summary[[1L]], "\n", sep = "")
  if (!is.null(reading) && nrow(reading)) {
    how <- ifelse(reading$given, "given", "inferred")
    how <- ifelse(nzchar(reading$why), paste0(how, ": ", reading$why), how)
    shown <- data.frame(column = ifelse(nzchar(reading$name), reading$name, as.character(reading$column)),
                        `read as` = reading$role, how = how, check.names = FALSE, stringsAsFactors = FALSE)
    lines <- utils::capture.output(print(shown, row.names = FALSE, right = FALSE))
    cat(paste0("  ", lines), sep = "\n")
  }
  # The summary's own list of the columns is the table above.
  rest <- summary[-1L]
  if (!is.null(reading) && nrow(reading)) rest <- rest[!startsWith(rest, "  columns:")]
  if (length(rest)) cat(rest, sep = "\n")
  cat("\n")
}

#' Write an imported capture-history file
#'
#' Writes a capture-history file made by [obrantis_import()] to the file you
#' name, for the command line or for later.
#'
#' @param x an `obrantis_input`.
#' @param file the path of the file to write; an existing file is replaced.
#' @return `file`, invisibly.
#' @examples
#' ed <- system.file("extdata", "ed.inp", package = "obrantis")
#' path <- tempfile(fileext = ".txt")
#' write_input(obrantis_import(ed, group = 1), path)
#' readLines(path, n = 4)
#' unlink(path)
#' @export
write_input <- function(x, file) {
  if (!inherits(x, "obrantis_input")) abort("'x' must be made by obrantis_import()")
  if (!is.character(file) || length(file) != 1L || is.na(file)) abort("'file' must be one path")
  make_folder(file)
  writeBin(charToRaw(unclass(x)[[1L]]), file)
  invisible(file)
}
