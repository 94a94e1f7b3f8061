#' Import capture histories in the shapes field data are kept in
#'
#' Reads a file of capture histories in any shape `obrantis import` reads and
#' makes a complete capture-history file for [obrantis_convert()] of it, in
#' memory. The import never guesses: where the file needs a choice (which
#' count column, how to read a code), it stops with an error that lists the
#' options. Its messages name the choices as the command line does: `--group`
#' is the argument `group`, `--pool` is `pool = TRUE`, `--codes` is `codes`,
#' and so on.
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
#' @param file the path of the file to import.
#' @param shape the shape of its lines; `"auto"` recognises it from the file.
#' @param group which animals to take: a count column, by number or name, or
#'   `"COLUMN=LEVEL"` for one level of a group column of a table.
#' @param pool `TRUE` to sum all count columns.
#' @param codes how to read the codes, as a text (`"0=0,1=1,2=lost,.=0"`) or
#'   a named character vector (`c("0" = "0", "1" = "1", "2" = "lost")`):
#'   each code is read as not caught (`0`), caught (`1`) or caught and lost
#'   (`lost`); a range such as `3-9` stands for every code in it. Without a
#'   map only 0 and 1 are read.
#' @param history the history column of a table (name or number), or its
#'   first and last period columns (`"FIRST-LAST"`).
#' @param count the count column of a table, or of codes per period (name or
#'   number).
#' @param title the title of the study; without one, a title is made from
#'   what was read.
#' @param intervals the lengths of the intervals between periods, a numeric
#'   vector or a text (`"1,1,2.5"`).
#' @param text the file's text instead of `file` (lines, one string or raw
#'   bytes, as for [obrantis_convert()]).
#' @return An object of class `obrantis_input`: the capture-history file, one
#'   string, with the import's summary in its attribute `summary`. Give it to
#'   [obrantis_convert()], or write it with [write_input()].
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
#' tryCatch(obrantis_import(ed), obrantis_error = function(e) conditionMessage(e))
#' @export
obrantis_import <- function(file, shape = c("auto", "histories", "table", "codes"), group = NULL,
                            pool = FALSE, codes = NULL, history = NULL, count = NULL, title = NULL,
                            intervals = NULL, text = NULL) {
  if (missing(file)) file <- NULL
  bytes <- input_bytes(file, text)
  shape <- match.arg(shape)
  if (!is.logical(pool) || length(pool) != 1L || is.na(pool)) stop("'pool' must be TRUE or FALSE", call. = FALSE)
  source <- if (is.character(file) && !inherits(file, "obrantis_input") && length(file) == 1L && !is.na(file)) basename(file) else ""
  raw <- import_bytes(bytes, shape, choice(group, "group"), pool, code_map(codes), choice(history, "history"),
                      choice(count, "count"), choice(title, "title"), interval_list(intervals), enc2utf8(source))
  if (isTRUE(raw$nul_dropped)) {
    warning("the import's output held NUL bytes, which R strings cannot hold: they were left out", call. = FALSE)
  }
  if (raw$status != 0L) {
    condition <- obrantis_condition(raw$failure, "error", sys.call())
    condition$status <- raw$status
    condition$summary <- raw$summary
    stop(condition)
  }
  structure(raw$input_file, summary = raw$summary, class = "obrantis_input")
}

# One choice given as a name or a number; "" when not given.
choice <- function(value, name) {
  if (is.null(value)) return("")
  if (length(value) != 1L || is.na(value) || !(is.character(value) || is.numeric(value))) {
    stop("'", name, "' must be one name or number", call. = FALSE)
  }
  if (is.numeric(value)) format(value, scientific = FALSE, trim = TRUE) else enc2utf8(value)
}

code_map <- function(codes) {
  if (is.null(codes)) return("")
  if (!is.null(names(codes))) {
    codes <- paste0(names(codes), "=", as.character(codes), collapse = ",")
  }
  choice(codes, "codes")
}

interval_list <- function(intervals) {
  if (is.null(intervals)) return("")
  if (is.numeric(intervals)) {
    if (anyNA(intervals)) stop("'intervals' must not hold NA", call. = FALSE)
    return(paste(format(intervals, scientific = FALSE, trim = TRUE, drop0trailing = TRUE), collapse = ","))
  }
  choice(intervals, "intervals")
}

#' @export
print.obrantis_input <- function(x, ...) {
  lines <- strsplit(unclass(x)[[1L]], "\n", fixed = TRUE)[[1L]]
  cat("obrantis input file, ", length(lines), " lines", "\n", sep = "")
  summary <- attr(x, "summary")
  if (length(summary)) cat(paste0("  ", summary), sep = "\n")
  shown <- utils::head(lines, 8L)
  cat(paste0("| ", shown), sep = "\n")
  if (length(lines) > length(shown)) cat("| ... (", length(lines) - length(shown), " more lines)\n", sep = "")
  invisible(x)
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
  if (!inherits(x, "obrantis_input")) stop("'x' must be made by obrantis_import()", call. = FALSE)
  if (!is.character(file) || length(file) != 1L || is.na(file)) stop("'file' must be one path", call. = FALSE)
  writeBin(charToRaw(unclass(x)[[1L]]), file)
  invisible(file)
}
