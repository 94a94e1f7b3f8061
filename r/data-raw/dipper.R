# Makes data/dipper.rda from the dipper data as published (inst/extdata/ed.inp:
# one bird a line, with its history, a count of males and a count of females,
# then ";"). The birds that share a history and a sex become one row with
# their count, in the order of the file. Run in r/: Rscript data-raw/dipper.R
fields <- read.table("inst/extdata/ed.inp", colClasses = "character", comment.char = ";",
                     col.names = c("history", "male", "female"))
birds <- rbind(
  data.frame(history = fields$history, sex = "Female", count = as.integer(fields$female)),
  data.frame(history = fields$history, sex = "Male", count = as.integer(fields$male))
)
birds <- birds[birds$count != 0L, ]
key <- paste(birds$sex, birds$history)
counts <- tapply(birds$count, factor(key, levels = unique(key)), sum)
first <- birds[match(names(counts), key), c("history", "sex")]
dipper <- data.frame(history = first$history, sex = factor(first$sex), count = as.integer(counts))
rownames(dipper) <- NULL
save(dipper, file = "data/dipper.rda", compress = "bzip2", version = 2)
