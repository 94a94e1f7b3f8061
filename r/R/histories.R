#' Convert capture histories held in R
#'
#' Converts the capture histories of a data frame or a matrix into a model
#' script, with the choices of [obrantis_import()] and its errors. A data
#' frame goes through the import as the table [utils::write.csv()] would
#' write of it; a matrix as codes per period, one row a history.
#'
#' @param data a data frame with a history column (text, one character a
#'   period, such as `"0110"`), optionally a count column and group columns;
#'   or a matrix of codes, one row a history and one column a period.
#' @param history the history column of a data frame (name or number), or
#'   its first and last period columns (`"FIRST-LAST"`); found by its content
#'   when not given.
#' @param count the count column of a data frame (name or number). For a
#'   matrix, the counts themselves (a numeric vector, one count a row) or the
#'   name of its count column. Without counts every row is one animal.
#' @param group,codes,title,intervals as for [obrantis_import()]: which
#'   animals to take (`"COLUMN=LEVEL"` for a data frame), how to read the
#'   codes, the title, the interval lengths.
#' @return A conversion, as [obrantis_convert()] gives, with the imported
#'   capture-history file in its field `input`.
#' @examples
#' head(dipper)
#' females <- obrantis_histories(dipper, count = "count", group = "sex=Female",
#'                               title = "European dipper, females")
#' females
#'
#' # A matrix of codes: 2 means caught and not released.
#' codes <- rbind(c(1, 1, 0), c(0, 1, 1), c(1, 0, 2))
#' obrantis_histories(codes, count = c(5, 2, 1), codes = "0=0,1=1,2=lost")
#' @export
obrantis_histories <- function(data, history = NULL, count = NULL, group = NULL, codes = NULL, title = NULL,
                               intervals = NULL) {
  if (is.data.frame(data)) {
    if (!is.null(history) && length(history) == 1L && !is.na(history) && history %in% names(data) &&
        is.numeric(data[[history]])) {
      stop("the history column '", history, "' holds numbers, which have lost the zeros in front: ",
           "keep the histories as text (character)", call. = FALSE)
    }
    text <- table_lines(data)
    shape <- "table"
  } else if (is.matrix(data)) {
    if (is.numeric(count)) {
      if (length(count) != nrow(data)) {
        stop("'count' must hold one count a row of the matrix (", nrow(data), "), or name its count column",
             call. = FALSE)
      }
      data <- cbind(data, count)
      count <- ncol(data)
    } else if (is.character(count) && length(count) == 1L) {
      column <- match(count, colnames(data))
      if (is.na(column)) {
        stop("'count' names no column of the matrix; its columns are: ",
             paste(colnames(data), collapse = ", "), call. = FALSE)
      }
      count <- column
    }
    text <- code_lines(data)
    shape <- "codes"
  } else {
    stop("'data' must be a data frame or a matrix", call. = FALSE)
  }
  input <- obrantis_import(text = text, shape = shape, group = group, codes = codes, history = history,
                           count = count, title = title, intervals = intervals)
  result <- finish_conversion(convert_bytes(charToRaw(unclass(input)[[1L]])), sys.call())
  result$input <- input
  result
}

# The lines of the table write.csv() writes of `data`, without row names;
# numbers are written in full, never in the 1e+05 form.
table_lines <- function(data) {
  quote <- function(x) paste0("\"", gsub("\"", "\"\"", x, fixed = TRUE), "\"")
  cells <- lapply(data, function(column) {
    if (is.factor(column)) column <- as.character(column)
    text <- if (is.numeric(column)) {
      format(column, scientific = FALSE, trim = TRUE, drop0trailing = TRUE, digits = 15)
    } else if (is.logical(column)) {
      as.character(column)
    } else {
      quote(enc2utf8(as.character(column)))
    }
    text[is.na(column)] <- "NA"
    text
  })
  if (any(vapply(cells, function(x) any(grepl("[\r\n]", x)), logical(1)))) {
    stop("a cell of 'data' holds a line end", call. = FALSE)
  }
  c(paste(quote(names(data)), collapse = ","), do.call(paste, c(unname(cells), sep = ",")))
}

# The lines of codes per period of a matrix, one row a line.
code_lines <- function(data) {
  text <- if (is.numeric(data)) {
    format(data, scientific = FALSE, trim = TRUE, drop0trailing = TRUE)
  } else {
    as.character(data)
  }
  if (anyNA(data)) {
    where <- which(is.na(data), arr.ind = TRUE)[1L, ]
    stop("the matrix holds NA (row ", where[[1L]], ", column ", where[[2L]], "): write a code in its place",
         call. = FALSE)
  }
  if (any(grepl("[[:space:];]", text)) || any(!nzchar(text))) {
    stop("a code of the matrix is empty or holds a blank or a ';'", call. = FALSE)
  }
  text <- matrix(text, nrow = nrow(data))
  if (ncol(text) == 0L) return(character())
  do.call(paste, unname(as.data.frame(text, stringsAsFactors = FALSE)))
}
