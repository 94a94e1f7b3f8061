#' Convert a capture-history file
#'
#' Converts a capture-history file into a model script, exactly as the
#' `obrantis` command line does, in memory: nothing is read but the file
#' and nothing is written anywhere. [write_script()] writes the model script
#' to a file you name.
#'
#' A file is read as the command line reads it, block by block: a device or
#' a FIFO is read as a stream, and nothing past the 32001st capture record
#' is read. A file that cannot be opened and a conversion that stops (a
#' record or the layout that cannot be read, a header without its number of
#' periods, ...) are R errors of class `obrantis_error`, whose message is the
#' command line's diagnostic. Each warning of the conversion is an R warning
#' of class `obrantis_warning`.
#'
#' @param file the path of a capture-history file (\code{~} expanded), or an
#'   `obrantis_input` made by [obrantis_import()].
#' @param text the file's text instead of `file`: its lines (a character
#'   vector) or one string; a line end is added after the last line when it
#'   has none. A raw vector is taken as the file's bytes, unchanged.
#' @return A list of class `obrantis`:
#'   \item{status}{the exit status of the command line, `0L`.}
#'   \item{title}{the title, as the model script holds it.}
#'   \item{periods}{the number of periods.}
#'   \item{records_read}{the number of capture records read.}
#'   \item{animals, losses}{the number of animals, and of those not released
#'     after their last capture (integers).}
#'   \item{console}{the lines the command line writes on standard output.}
#'   \item{diagnostics}{the lines it writes on standard error.}
#'   \item{warnings}{the text of each warning.}
#'   \item{script}{the model script, one string.}
#'   \item{work_file}{the cohort tables the command line leaves in its work
#'     file, one string.}
#'   \item{released, lost}{matrices of the animals released and of those lost
#'     (not released), by period (rows) and release state (columns
#'     `unmarked`, after their first capture, and `marked`, after a recapture
#'     or marked before the study).}
#'   \item{marray}{the m-array of each release state, a list of two matrices
#'     (`unmarked`, `marked`): the animals released at the period of the row
#'     that were next caught at the period of the column; `NA` where the
#'     column's period is not later than the row's.}
#'
#'   The error of a conversion that stops holds the same list, as far as the
#'   conversion got, in its `result` field, and the exit status (1, a record
#'   or the layout could not be read; 2, any other failure) in its `status`
#'   field.
#'
#'   `as.data.frame()` gives the m-array in long form, `summary()` the
#'   totals of each period.
#' @seealso [obrantis_import()] for files in other shapes,
#'   [obrantis_histories()] and [obrantis_captures()] for data held in R.
#' @examples
#' dipper_file <- system.file("extdata", "dipper.txt", package = "obrantis")
#' fit <- obrantis_convert(dipper_file)
#' fit
#' fit$marray$unmarked
#'
#' obrantis_convert(text = c(
#'   "TITLE Pond study",
#'   "FORMAT (3I1,I3)",
#'   "PERIODS=3",
#'   "110  5",
#'   "011  2",
#'   "111  1"
#' ))
#'
#' # A failure is an R error carrying the converter's diagnostic.
#' tryCatch(
#'   obrantis_convert(text = c("FORMAT (3I1,I3)", "110  5")),
#'   obrantis_error = function(e) conditionMessage(e)
#' )
#' @export
obrantis_convert <- function(file, text = NULL) {
  if (missing(file)) file <- NULL
  if (is.null(text) && !inherits(file, "obrantis_input")) {
    # A file is read by the C++ side, block by block as the command line reads
    # it: a device or a FIFO is a stream, and R holds none of it.
    path <- checked_path(file)
    return(finish_conversion(convert_file(path.expand(path), path)))
  }
  finish_conversion(convert_bytes(input_bytes(file, text)))
}

# The bytes of the file to convert or import given in R.
input_bytes <- function(file, text) {
  if (!is.null(text)) {
    if (!is.null(file)) abort("give either 'file' or 'text', not both")
    if (is.raw(text)) return(text)
    if (!is.character(text)) abort("'text' must be the file's lines (a character vector) or its bytes (a raw vector)")
    if (!length(text)) return(raw())
    text <- paste(enc2utf8(text), collapse = "\n")
    if (!endsWith(text, "\n")) text <- paste0(text, "\n")
    return(charToRaw(text))
  }
  charToRaw(unclass(file)[[1L]])
}

# The path of one file as given; whether it can be read is the C++ side's to say.
checked_path <- function(file) {
  if (is.null(file)) abort("give the path of a file, or its text as 'text'")
  if (!is.character(file) || length(file) != 1L || is.na(file)) abort("'file' must be the path of one file")
  enc2native(file)
}

# Builds the conversion's R value and signals its warnings, then its failure.
finish_conversion <- function(raw) {
  if (isTRUE(raw$interrupted)) stop(structure(class = c("interrupt", "condition"), list(message = "", call = NULL)))
  result <- new_conversion(raw)
  for (text in result$warnings) warning(obrantis_condition(text, "warning"))
  if (isTRUE(raw$nul_dropped)) {
    caution("the conversion's output held NUL bytes, which R strings cannot hold: they were left out")
  }
  if (result$status != 0L) abort(raw$failure, fields = list(status = result$status, result = result))
  result
}

# A sum of counts, an integer while it fits in one.
count_sum <- function(x) {
  total <- sum(as.numeric(x), na.rm = TRUE)
  if (abs(total) <= .Machine$integer.max) as.integer(total) else total
}

new_conversion <- function(raw) {
  p <- raw$periods
  periods <- as.character(seq_len(p))
  states <- c("unmarked", "marked")
  by_state <- function(values) {
    matrix(values, nrow = p, ncol = 2L, dimnames = list(period = periods, state = states))
  }
  marray <- lapply(c(unmarked = 0L, marked = 1L), function(s) {
    cells <- matrix(raw$marray[s * p * p + seq_len(p * p)], nrow = p, ncol = p, byrow = TRUE,
                    dimnames = list(released = periods, recaptured = periods))
    cells[lower.tri(cells, diag = TRUE)] <- NA_integer_
    cells[seq_len(max(p - 1L, 0L)), setdiff(seq_len(p), 1L), drop = FALSE]
  })
  released <- by_state(raw$released)
  lost <- by_state(raw$lost)
  # Every capture is either an animal's first or a next capture, which the
  # m-array counts: the animals are the captures less the recaptures.
  captures <- sum(as.numeric(released)) + sum(as.numeric(lost))
  recaptures <- sum(vapply(marray, function(m) sum(as.numeric(m), na.rm = TRUE), numeric(1)))
  structure(class = "obrantis", list(
    status = raw$status,
    title = raw$title,
    periods = p,
    records_read = raw$records_read,
    animals = count_sum(captures - recaptures),
    losses = count_sum(lost),
    console = raw$console,
    diagnostics = raw$diagnostics,
    warnings = raw$warnings,
    script = raw$script,
    work_file = raw$work_file,
    released = released,
    lost = lost,
    marray = marray
  ))
}

#' @export
print.obrantis <- function(x, ...) {
  if (!is.null(x$input)) print_reading(x$input)
  cat("obrantis conversion: ", if (nzchar(x$title)) x$title else "(no title)", "\n", sep = "")
  cat(x$periods, " periods, ", x$records_read, " records read, ", format(x$animals, big.mark = ","), " animals, ",
      format(x$losses, big.mark = ","), " lost", "\n", sep = "")
  for (state in names(x$marray)) {
    released <- x$released[, state]
    if (!any(released != 0L)) next
    cat("\nm-array, ", state, if (state == "unmarked") " (released after their first capture)"
        else " (released after a recapture)", ":\n", sep = "")
    table <- cbind(released = released[seq_len(nrow(x$marray[[state]]))], x$marray[[state]])
    names(dimnames(table)) <- NULL
    print(table, na.print = "")
  }
  if (length(x$warnings)) {
    cat("\n", length(x$warnings), if (length(x$warnings) == 1L) " warning" else " warnings",
        ": see $warnings\n", sep = "")
  }
  invisible(x)
}

#' The m-array of a conversion as a data frame
#'
#' Gives the m-array of both release states in long form, one row a cell:
#' ready for `ggplot2`, `dplyr` or `xtabs()`.
#'
#' @param x a conversion, made by [obrantis_convert()], [obrantis_histories()]
#'   or [obrantis_captures()].
#' @param row.names,optional,... not used.
#' @return A data frame with the columns `state` (`"unmarked"`, released
#'   after their first capture, or `"marked"`, after a recapture), `released`
#'   (the period of release), `recaptured` (the period of the next capture,
#'   later than `released`) and `animals` (integer), one row for each state
#'   and pair of periods.
#' @examples
#' fit <- obrantis_convert(system.file("extdata", "dipper.txt", package = "obrantis"))
#' head(as.data.frame(fit))
#' xtabs(animals ~ released + recaptured, as.data.frame(fit))
#' @export
as.data.frame.obrantis <- function(x, row.names = NULL, optional = FALSE, ...) {
  p <- x$periods
  pairs <- which(upper.tri(matrix(0L, p, p)), arr.ind = TRUE)
  pairs <- pairs[order(pairs[, 1L], pairs[, 2L]), , drop = FALSE]
  rows <- lapply(names(x$marray), function(state) {
    cells <- x$marray[[state]]
    data.frame(state = rep(state, nrow(pairs)), released = as.integer(pairs[, 1L]),
               recaptured = as.integer(pairs[, 2L]), animals = as.integer(cells[cbind(pairs[, 1L], pairs[, 2L] - 1L)]),
               stringsAsFactors = FALSE)
  })
  do.call(rbind, rows)
}

#' Per-period totals of a conversion
#'
#' @param object a conversion, made by [obrantis_convert()],
#'   [obrantis_histories()] or [obrantis_captures()].
#' @param ... not used.
#' @return A data frame, one row a period: `period`, `released` (animals
#'   released there, both states), `lost` (caught there and not released)
#'   and `recaptured` (caught there after an earlier release), all integer.
#' @examples
#' summary(obrantis_convert(system.file("extdata", "dipper.txt", package = "obrantis")))
#' @export
summary.obrantis <- function(object, ...) {
  p <- object$periods
  recaptured <- integer(p)
  for (cells in object$marray) {
    if (length(cells)) recaptured[-1L] <- recaptured[-1L] + as.integer(colSums(cells, na.rm = TRUE))
  }
  data.frame(period = seq_len(p), released = as.integer(rowSums(object$released)),
             lost = as.integer(rowSums(object$lost)), recaptured = recaptured)
}

#' Write a model script
#'
#' Writes the model script of a conversion, byte for byte as the command
#' line writes `obrantis.out`, to the file you name.
#'
#' @param x a conversion, made by [obrantis_convert()] or
#'   [obrantis_histories()].
#' @param file the path of the file to write; an existing file is replaced,
#'   a folder that does not exist is made.
#' @return `file`, invisibly.
#' @examples
#' dipper_file <- system.file("extdata", "dipper.txt", package = "obrantis")
#' script <- tempfile(fileext = ".out")
#' write_script(obrantis_convert(dipper_file), script)
#' head(readLines(script))
#' unlink(script)
#' @export
write_script <- function(x, file) {
  if (!inherits(x, "obrantis")) abort("'x' must be a conversion made by obrantis_convert()")
  if (!is.character(file) || length(file) != 1L || is.na(file)) abort("'file' must be one path")
  make_folder(file)
  writeBin(charToRaw(x$script), file)
  invisible(file)
}

# Makes the folder a file is to be written to, when it does not exist.
make_folder <- function(file) {
  folder <- dirname(path.expand(file))
  if (!dir.exists(folder) && !dir.create(folder, recursive = TRUE, showWarnings = FALSE)) {
    abort("cannot make the folder ", folder, " for ", file)
  }
}
